// The vacuum permittivity the plug-in computes with, and the one conversion
// between the real conductivity and the loss that every part of the host
// uses: sigma' = omega eps0 eps'', in S/cm as the plug-in's conductivities.
#pragma once

namespace zavo_host {

inline constexpr double kEpsilon0 = 8.854187817e-14;  // F/cm
inline constexpr double kTwoPi = 6.283185307179586;

// omega eps0 in S/cm at frequency f (Hz).
inline double omega_epsilon0(double f) { return kTwoPi * f * kEpsilon0; }

// eps'' of a real conductivity in S/cm at frequency f; a huge conductivity at
// a tiny frequency gives an infinity, which the caller rejects.
inline double loss_from_conductivity(double sigma_s_per_cm, double f) {
    return sigma_s_per_cm / omega_epsilon0(f);
}

// The real conductivity in S/cm of a loss eps'' at frequency f.
inline double conductivity_from_loss(double eps_imag, double f) {
    return omega_epsilon0(f) * eps_imag;
}

// A conductivity in S/m as S/cm (a metre holds 100 centimetres); a division,
// correctly rounded, where a product with 0.01 would round twice.
inline double per_cm_from_per_metre(double sigma_s_per_m) { return sigma_s_per_m / 100; }

}  // namespace zavo_host
