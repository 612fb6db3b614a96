#pragma once

struct KeyboardState {};
