# A bad argument: exit 2 and one line with the reason and the usage, on standard error
STATUS=2
SET_NAME=data
