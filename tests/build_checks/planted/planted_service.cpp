// Returns 1; PlantedLookup adds one after int promotion, so 255 gives 256.
int PlantedService() { return 1; }
int PlantedLookup(unsigned char slot) { return slot + 1; }
