// Built by the layer test, which expects it to fail: the link knows no backend.
#include "link/programmer_link.h"
#include "sim/sim_ziv.h"
