#pragma once

struct ErrorTrapState {};
