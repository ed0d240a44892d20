#include "game/shell/frameloop.h"

int main() { return WinMain(nullptr); }
