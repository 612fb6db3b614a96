#pragma once

struct DrillState {};
