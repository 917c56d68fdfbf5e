morvane_bench(stream_reduce USES accounts)
