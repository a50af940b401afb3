# data/ as shipped: no finding, and the summary of its first frames
