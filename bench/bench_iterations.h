#pragma once

// How many times a benchmark repeats its measure. bench/run-all.sh --smoke sets KORVA_BENCH_SMOKE=1:
// every figure is still printed, from a few repetitions, so the test command shows that every
// benchmark runs and reports without spending minutes on it.
#include <QtGlobal>

#include <algorithm>

namespace korva::bench {

inline bool smoke() {
    static const bool on = qEnvironmentVariableIntValue("KORVA_BENCH_SMOKE") == 1;
    return on;
}

// `full` repetitions, or at most `few` in a smoke run.
inline int iterations(int full, int few = 3) {
    return smoke() ? std::min(full, few) : full;
}

} // namespace korva::bench
