// What a shader set is: its four files, which program builds from which, what
// the update captures and where the draw finds the streams.
#pragma once

// The files in the order a build reads them
const int FILE_UPDATE_VERTEX = 0;
const int FILE_RENDER_VERTEX = 1;
const int FILE_RENDER_GEOMETRY = 2;
const int FILE_RENDER_FRAGMENT = 3;
const int SET_FILE_COUNT = 4;
const int NO_FILE = -1;
extern const char* const SET_FILE_NAMES[SET_FILE_COUNT];

// A program and the files of its stages, NO_FILE for a stage it never has
struct SetProgram {
    const char* name;
    int vertex;
    int geometry;
    int fragment;
    // "ctrl_prog (tfvs.fx)", as messages name it
    const char* label;
};
const int PROGRAM_UPDATE = 0;
const int PROGRAM_RENDER = 1;
const int SET_PROGRAM_COUNT = 2;
extern const SetProgram SET_PROGRAMS[SET_PROGRAM_COUNT];

// The update's captured outputs, one a stream, in the streams' order
const int CAPTURE_COUNT = 3;
extern const char* const CAPTURE_NAMES[CAPTURE_COUNT];
// "nextpos, nextacc and nextstate"
extern const char CAPTURE_LIST[];

// The streams sit at attribute locations 0 (position), 1 (acceleration) and 2 (state)
const int STREAM_LOCATION_COUNT = CAPTURE_COUNT;
