// A short MPEG-1 program stream (the opening movie's format), made with libavcodec's encoders.
// Its picture tells its own frame number and orientation: four coloured quarters that differ
// from each other (red top left, green top right, blue bottom left, white bottom right) and,
// across the middle, the frame number in eight black or white cells, most significant first.
// An optional sound track carries a 440 Hz tone in MPEG audio layer II.
#pragma once

#include <cstdint>
#include <string>

namespace sampledata {

struct TestMovieParams {
  int width = 128;          // even; the cells are width / 8 wide
  int height = 96;          // even
  int framesPerSecond = 30;  // one of MPEG-1's rates: 24, 25, 30, 50 or 60
  int frameCount = 45;      // at most 256 (the cells hold 8 bits)
  bool sound = true;
  int groupOfPictures = 12;  // pictures from one key frame to the next, 1..300
  int bFrames = 2;           // B-frames between reference pictures, 0..4
};

// The picture's colour at (x, y) of frame n, as 0xRRGGBB.
uint32_t TestMovieColour(const TestMovieParams& params, int frame, int x, int y);

// The file's bytes; empty when the encoders cannot be set up or the parameters are out of range.
std::string WriteTestMovie(const TestMovieParams& params);

}  // namespace sampledata
