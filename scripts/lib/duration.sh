# Sourced by scripts/build and scripts/test: a count of seconds as the progress lines say it.
duration_text() {
  if (($1 >= 60)); then
    echo "$(($1 / 60)) min $(($1 % 60)) s"
  else
    echo "$1 s"
  fi
}
