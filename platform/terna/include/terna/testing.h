// Test interface of the results kit stand-in. Not for libtmlutil itself.
#pragma once
#include <string>

#include "terna/terna_model.h"

namespace terna::testing {

// Makes TERNA_vdm_DataFunOpen on `file` use `model` instead of reading a
// file of that name; ClearFiles forgets every model given so.
void RegisterFile(const std::string& file, Model model);
void ClearFiles();
// Makes TERNA_load fail (null handle) or work again.
void SetLoadFails(bool fails);
int LoadCalls();

}  // namespace terna::testing
