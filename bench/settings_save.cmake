morvane_bench(settings_save USES settings storage)
