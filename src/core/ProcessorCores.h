#pragma once

namespace korvale {

// The processor cores this process may run on: those of its CPU affinity
// (what taskset, a batch scheduler's cpuset or a container grants), not every
// core of the machine, so that "one thread per core" never oversubscribes a
// job that was given four cores of a large node. At least 1.
unsigned ProcessorCores();

}  // namespace korvale
