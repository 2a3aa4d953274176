// The library above, which stands on the lower one and defines what it calls.
int PlantedLowService();
int PlantedHighService() { return 2; }
int PlantedHighUser() { return PlantedLowService(); }
