#pragma once

struct TrapState {};
