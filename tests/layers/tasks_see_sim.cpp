// Built by the layer test, which expects it to fail: tasks do not see the simulator.
#include "sim/sim_ziv.h"
#include "tasks/kb901x_form/kb90_protocol.h"
