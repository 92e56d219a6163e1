// Settings and user identity: the defaults of KESP_Set, the guarded setting accessor,
// the start-up switches, the creation of a new user and the two text forms of the
// identity (the padded name and the 17-digit user id).
#pragma once

#include "runtime/runtime.h"

// The value that asks qv_kesp_SetSet to read a slot without writing it.
constexpr int kSetReadOnly = -3717;

// Default volumes, stick inversion, overscan and frame-rate display (console or desktop).
int qv_kesp_SetDefaults();
// Writes and returns a setting of slots 0..249; kSetReadOnly reads; other slots give 0.
int qv_kesp_SetSet(int slot, int value);
int qv_kesp_AllowName(int flag);
int qv_kesp_ShowQuitButton(int flag);
// Console mode; turning it on also shows the quit button and stops pointer steering.
int qv_kesp_SetOUYA(int flag);
int qv_kesp_AllowMouseAnalogue(int flag);
int qv_kesp_MixControls(int flag);
// The default name "Name" and a fresh user id from the local date, time and a random part.
int qv_kesp_NewUser();
// The name for display, 13 units ("Enter Name" for the untouched default).
String qv_kesp_MyName();
// The user id as 17 digits: id A in 8, id B in 9.
String qv_kesp_MyUserID();
