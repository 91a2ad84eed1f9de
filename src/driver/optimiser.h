// The layout optimiser (-o): moves single bars between systems while the
// spread of the systems' spacing measures falls, then writes the TeX file.
#pragma once


#include "common/limits.h"
#include "common/one_based.h"
#include "driver/optimiser_records.h"

namespace zuv {

struct Job;

// Mean and relative spread (standard deviation over mean) of the first n measures.
void poestats(int n, const OneBased<float, kMaxSystems>& x, float& mean, float& spread);
// System numbers 1..n in increasing order of their measure; equal measures keep their order.
void sortpoe(int n, const OneBased<float, kMaxSystems>& x, OneBased<int, kMaxSystems>& order);
// Runs the optimisation and the final passes.
void optimise(Job& job);

}  // namespace zuv
