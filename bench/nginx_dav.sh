# Sourced by the bench scripts: nginx taking WebDAV PUTs over TLS, as a
# reference for what TLS and the disk allow here.
#
#   start_nginx_dav WORK PORT
#
# Serves WORK/nginx/dav on 127.0.0.1:PORT with WORK/cert.pem and
# WORK/key.pem, adds its pid to the caller's `pids` and returns once it
# answers.
start_nginx_dav() {
    local work=$1 port=$2 user_line=""
    mkdir -p "$work/nginx/dav" "$work/nginx/tmp" "$work/nginx/logs"
    [ "$(id -u)" = 0 ] && user_line="user root;"
    cat >"$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events {}
http {
    access_log off;
    keepalive_requests 100000;
    client_body_temp_path $work/nginx/tmp;
    server {
        listen 127.0.0.1:$port ssl;
        ssl_certificate $work/cert.pem;
        ssl_certificate_key $work/key.pem;
        root $work/nginx/dav;
        location / {
            dav_methods PUT;
            client_max_body_size 0;
        }
    }
}
CONF
    nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
    pids+=($!)
    for _ in $(seq 100); do
        curl -ks -o /dev/null "https://127.0.0.1:$port/" && break
        sleep 0.1
    done
}
