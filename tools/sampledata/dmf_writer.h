// Writes dmf model text from parsed model data: exactly the counted values the reader
// expects, so the reader reads back what was written. Used by the sample data set and the
// tests.
#pragma once

#include <string>

#include "engine/dmfmodel.h"

std::string WriteDmf(const DmfModelData& model);
