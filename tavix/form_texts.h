#pragma once
// The form's wording is shared with the store console, which prints the completed form.
#include "runtime/form_texts.h"

namespace tavix {
using runtime::form_text_keys;
using runtime::FormTexts;
} // namespace tavix
