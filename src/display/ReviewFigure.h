#pragma once
// The record a figure is drawn from, filled from the run review and its
// counting results, so every number on a figure is the number the counts and
// flows reports write for the same run.

#include <string>

#include "analysis/CountBins.h"
#include "analysis/Flows.h"
#include "display/Figure.h"
#include "review/RunReview.h"

// The figure input of `review` (which must outlive it: the trajectories are
// not copied): its frame range, trajectories with their counted categories and
// the counting anchor, every counting slot (frame pixels, key, name, counts
// over the whole range and per bin of `bins`), the bins, and the
// origin-destination matrix of `flows` over the whole range (every counting
// slot as origin, every counting slot and "-" as destination). The caller adds
// what the run review does not hold: the background and frame size,
// withNoise and binMinutes.
FigureInput figureInputOf(const RunReview& review, const std::string& sequence, const CountBins& bins,
                          const FlowIndex& flows);
