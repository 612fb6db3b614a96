#pragma once

struct PresentationState {};
