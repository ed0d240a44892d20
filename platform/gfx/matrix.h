// platform/gfx matrix helpers: the look-at, inverse and vector helpers the game's math
// library leaves to the graphics utility library, over the layer's row-major matrices
// (row vectors, translation in the fourth row).
// Does not: anything its callers can do with their own math types.
#pragma once

#include "platform/gfx/gfx.h"

namespace plat {
namespace gfx {

// View matrices looking from `eye` at `at`; left-handed (+z into the screen) or right-handed.
// A degenerate input (eye == at, or up parallel to the view) gives a matrix with zero rows,
// as the original helper does.
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix MatrixLookAtRH(const Vec3& eye, const Vec3& at, const Vec3& up);
// False (and `out` untouched) when `m` cannot be inverted. `determinant` may be null.
bool MatrixInverse(const Matrix& m, Matrix* out, float* determinant);
// (x, y, z, 1) times m, all four components.
void Vec3TransformToVec4(const Vec3& v, const Matrix& m, float out[4]);
// Unit length; the zero vector stays zero.
Vec3 Vec3Normalize(const Vec3& v);

}  // namespace gfx
}  // namespace plat
