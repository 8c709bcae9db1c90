// Built by the layer test: a task's file reaches the link.
#include "link/programmer_link.h"
#include "tasks/kb901x_form/kb90_protocol.h"
