#include <gtest/gtest.h>
#include "platform/audio/audio.h"
TEST(Audio, Smoke) {}
