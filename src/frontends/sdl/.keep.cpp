// The SDL front end lives beside this file.
