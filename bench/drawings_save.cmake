morvane_bench(drawings_save USES workspace)
