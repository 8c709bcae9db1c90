// Built by the layer test, which expects it to fail: tasks do not see the simulator.
#include "tasks/kb901x_form/kb90_protocol.h"
#include "sim/sim_ziv.h"
