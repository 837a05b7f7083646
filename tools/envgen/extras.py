"""Objects added to each environment beside its layout: pickups, flags and the side room's
door. Each environment passes its named spots (see layouts.py); return a list of scene
objects (the same dictionaries the scene file holds), appended at the end of the scene."""


def extra_objects(env_index, spots):
    del env_index, spots
    return []
