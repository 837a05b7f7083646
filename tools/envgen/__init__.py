"""The five mission environments' scene generator; run generate.py."""
