-- The shop's database: customers, products, their orders, and a view of
-- what each order comes to. Creates the tables in an empty SQLite database:
--   sqlite3 shop.sqlite < shop.sql
CREATE TABLE customers (
    id      INTEGER PRIMARY KEY,
    name    TEXT NOT NULL,
    email   TEXT,
    city    TEXT
);

CREATE TABLE products (
    id      INTEGER PRIMARY KEY,
    title   TEXT NOT NULL,
    price   NUMERIC NOT NULL
);

CREATE TABLE orders (
    id          INTEGER PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers(id),
    product_id  INTEGER NOT NULL REFERENCES products(id),
    quantity    INTEGER NOT NULL DEFAULT 1,
    ordered_on  TEXT
);

CREATE VIEW order_totals AS
    SELECT orders.id AS order_id, customers.name AS customer,
           orders.quantity * products.price AS total
    FROM orders
    JOIN customers ON customers.id = orders.customer_id
    JOIN products ON products.id = orders.product_id;

INSERT INTO customers (name, email, city) VALUES ('Ada', 'ada@example.org', 'Leeds');
INSERT INTO products (title, price) VALUES ('Notebook', 3.50), ('Pencil', 0.80);
INSERT INTO orders (customer_id, product_id, quantity, ordered_on) VALUES (1, 1, 2, '2026-01-05');
