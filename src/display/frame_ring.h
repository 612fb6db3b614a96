#pragma once

struct FrameRing {};
