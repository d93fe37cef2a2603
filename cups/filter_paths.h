// Folders the filter reads from, fixed when the driver is built.
#pragma once

#ifndef TARN5_OVERLAY_DIR
#define TARN5_OVERLAY_DIR "/var/lib/tarn5/overlays"
#endif

#ifndef TARN5_SYSTEM_DIR
#define TARN5_SYSTEM_DIR "/var/lib/tarn5"
#endif
