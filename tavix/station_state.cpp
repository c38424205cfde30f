#include "tavix/station_state.h"
