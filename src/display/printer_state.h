/*
 * An empty type with no members, so it holds no state.
 */
#pragma once

struct PrinterState {};
