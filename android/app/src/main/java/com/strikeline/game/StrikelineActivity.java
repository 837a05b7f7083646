package com.strikeline.game;

import org.libsdl.app.SDLActivity;

/** The game's activity: SDL's, loading our native libraries. */
public class StrikelineActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        // SDL first; the last one holds SDL_main (the game, built as libmain.so).
        return new String[] {"SDL2", "main"};
    }
}
