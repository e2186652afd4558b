# The page: filled in below.
