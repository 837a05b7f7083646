"""Code the asset scripts share. A script under tools/<kind>/ reaches it with

    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from common import png
"""
