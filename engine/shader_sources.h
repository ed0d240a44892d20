// Sources of the built-in shaders compiled into the program: 0 Effects, 1 SkinMesh,
// 3 BasicFilter; null for the slots that are never filled.
#pragma once

const char* GetBuiltinShaderSource(int n);
