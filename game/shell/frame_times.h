// Frame-time figures of a real session, for finding hitches a player sees. Off unless the
// environment variable VORN_FRAME_TIMES is set when the program starts; then every drawn frame
// is noted by scene, and at the end the program prints to standard output, per scene, the
// median, 95th and 99th percentile and the worst of the frame's drawing (tasks' draw through
// the present) and of the time between drawn frames. Main thread only.
#pragma once

#include <cstdio>

// Whether VORN_FRAME_TIMES was set (read once).
bool FrameTimesOn();
// One drawn frame of `scene`: its drawing took `drawMs`; the previous drawn frame (of any
// scene) ended `sinceLastMs` before this one did (negative for the first).
void NoteFrameTime(int scene, double drawMs, double sinceLastMs);
// Prints the figures gathered so far to `out`; nothing when no frame was noted.
void PrintFrameTimes(std::FILE* out);
