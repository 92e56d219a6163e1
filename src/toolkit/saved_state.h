// The saved-state string: settings, name, user id and all score tables as one text of
// "|"-terminated decimal fields after the tag "KESP_v2.0", with checks that let a damaged
// or foreign text be rejected piece by piece. The host keeps the text as the state file.
#pragma once

#include "runtime/runtime.h"

// Fields of a complete string, the tag included.
constexpr int kSavedStateFields = 10534;

// The saved-state string of the current settings, user and scores (sets KESP_Set[6]).
String qv_kesp_SaveString();
// Applies a saved-state string: defaults and a new user first, then every field that is
// present and whose check holds.
int qv_kesp_LoadString(const String& text);
// Composes the saved-state string and stores it through the host.
int qv_kesp_Save();
// Reads the host's state ("" when none) and applies it.
int qv_kesp_Load();
