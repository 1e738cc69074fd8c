// One include, named by the build: compiles only where the probe's target may see it.
#include ZARNE_PROBE_HEADER
