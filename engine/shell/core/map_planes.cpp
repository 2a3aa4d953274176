/*
 * Storage for the cell planes and generator state; MapLimitPlane stays null until allocated.
 */
#include "engine/shell/core/map_planes.h"

uint8_t MapHeightPlane[kMapCells];
uint8_t MapTerrainPlane[kMapCells];
uint8_t MapTilePlane[kMapCells];
uint8_t MapShadePlane[kMapCells];
uint8_t* MapLimitPlane = nullptr;
uint16_t MapThingIndexPlane[kMapCells];
MapGenStateRecord MapGenState;
