int PlantedService() { return 1; }
