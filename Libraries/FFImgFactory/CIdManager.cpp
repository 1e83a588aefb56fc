/*
 * Holds the one definition of the opened-pack counter, which starts at zero.
 */
#include "FFImgFactory/CIdManager.h"

uint32_t g_ffFactoryCount = 0;
