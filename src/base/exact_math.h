// Sine, cosine and arc tangent that give the same bits on every CPU, compiler
// and C library. The world's arithmetic must be bit-identical on every peer of
// a match, but the C library's versions differ between libraries and between
// code paths chosen for a CPU at run time. These use IEEE double addition,
// subtraction, multiplication and division alone, in a fixed order (the
// project is compiled without contraction, so no step fuses), plus the exact
// operations fabs, signbit and fmod.
//
// Accuracy: for arguments up to kExactRange in magnitude each result is
// within one unit in the last place of the true value, and nearly always the
// correctly rounded one (the leading terms are carried to about 100 bits).
// Beyond kExactRange (no angle of the world comes near it) sin and cos are
// still deterministic and within [-1, 1], but not accurate.
//
// Special values follow the C standard's annex F: sin(+-0) = +-0,
// cos(+-0) = 1, sin and cos of an infinity or a NaN are NaN, and atan2 gives
// the signed zeros, +-pi, +-pi/2, +-pi/4 and +-3pi/4 of its edge cases.
#pragma once

namespace exact {

// Radians below which sin and cos are accurate: 2^19 quarter turns.
constexpr double kExactRange = 0x1.921fb54442d18p+19;

double sin(double x);
double cos(double x);
// The angle of the point (x, y) from the positive x axis, in -pi..pi.
double atan2(double y, double x);

}  // namespace exact
