// Baseline JPG fixtures for the image tests (no JPG is part of the sample data).
#pragma once

#include <cstdint>
#include <string>

std::string EncodeJpgFixture(uint32_t width, uint32_t height, const uint32_t* argb, int quality);
