-- Sample sales database of the demo and the browser tests: products, regions,
-- months, yearly targets and a few thousand orders from 2022 to 2024.
-- The orders come from a fixed linear congruential sequence, so every build
-- produces the same rows.

PRAGMA foreign_keys = ON;
BEGIN;

CREATE TABLE regions (
  id   INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);
INSERT INTO regions (id, name) VALUES
  (1, 'North'), (2, 'South'), (3, 'East'), (4, 'West'), (5, 'Central');

CREATE TABLE products (
  id         INTEGER PRIMARY KEY,
  name       TEXT NOT NULL UNIQUE,
  category   TEXT NOT NULL,
  unit_price REAL NOT NULL
);
INSERT INTO products (id, name, category, unit_price) VALUES
  (1,  'Espresso beans',   'Beverages', 14.90),
  (2,  'Green tea',        'Beverages',  6.50),
  (3,  'Orange juice',     'Beverages',  3.20),
  (4,  'Sparkling water',  'Beverages',  1.10),
  (5,  'Butter croissant', 'Bakery',     1.80),
  (6,  'Rye bread',        'Bakery',     3.40),
  (7,  'Apple pie',        'Bakery',    12.00),
  (8,  'Cheddar',          'Dairy',      7.90),
  (9,  'Greek yoghurt',    'Dairy',      2.60),
  (10, 'Whole milk',       'Dairy',      1.30),
  (11, 'Salted crisps',    'Snacks',     2.20),
  (12, 'Dark chocolate',   'Snacks',     3.90);

CREATE TABLE months (
  id         INTEGER PRIMARY KEY,
  name       TEXT NOT NULL,
  short_name TEXT NOT NULL,
  quarter    INTEGER NOT NULL
);
INSERT INTO months (id, name, short_name, quarter) VALUES
  (1, 'January', 'Jan', 1),   (2, 'February', 'Feb', 1),  (3, 'March', 'Mar', 1),
  (4, 'April', 'Apr', 2),     (5, 'May', 'May', 2),       (6, 'June', 'Jun', 2),
  (7, 'July', 'Jul', 3),      (8, 'August', 'Aug', 3),    (9, 'September', 'Sep', 3),
  (10, 'October', 'Oct', 4),  (11, 'November', 'Nov', 4), (12, 'December', 'Dec', 4);

CREATE TABLE orders (
  id         INTEGER PRIMARY KEY,
  order_date TEXT NOT NULL,                -- yyyy-mm-dd
  year       INTEGER NOT NULL,
  month      INTEGER NOT NULL REFERENCES months (id),
  product_id INTEGER NOT NULL REFERENCES products (id),
  region_id  INTEGER NOT NULL REFERENCES regions (id),
  quantity   INTEGER NOT NULL,
  unit_price REAL NOT NULL,                -- list price of the order's year
  discount   REAL NOT NULL,                -- fraction of the price
  amount     REAL NOT NULL                 -- quantity * unit_price * (1 - discount)
);

-- Five draws per order, each the upper 15 bits of a step of the generator
-- x' = (1103515245 x + 12345) mod 2^31.
CREATE TEMP TABLE draws (i INTEGER PRIMARY KEY, u INTEGER NOT NULL);
WITH RECURSIVE lcg (i, x) AS (
  SELECT 0, 20240607
  UNION ALL
  SELECT i + 1, (x * 1103515245 + 12345) % 2147483648 FROM lcg WHERE i < 20000
)
INSERT INTO draws (i, u) SELECT i, x / 65536 FROM lcg WHERE i > 0;

-- Order n uses draws 5n-4 .. 5n: two for the day, then product, region and
-- quantity. Half of the orders (chosen by the quantity draw's top bit) take
-- the later of their two days, so that business grows over the years.
WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 4000),
picked AS (
  SELECT k,
         date('2022-01-01', '+' || (CASE WHEN dq.u < 16384 THEN d1.u ELSE max(d1.u, d2.u) END
                                     * 1096 / 32768) || ' days') AS day,
         dp.u % 12 + 1 AS product_id,
         CASE WHEN dr.u % 15 < 5 THEN 1 WHEN dr.u % 15 < 9 THEN 2
              WHEN dr.u % 15 < 12 THEN 3 WHEN dr.u % 15 < 14 THEN 4 ELSE 5 END AS region_id,
         dq.u % 10 + 1 AS base_quantity
  FROM n
  JOIN draws d1 ON d1.i = 5 * k - 4
  JOIN draws d2 ON d2.i = 5 * k - 3
  JOIN draws dp ON dp.i = 5 * k - 2
  JOIN draws dr ON dr.i = 5 * k - 1
  JOIN draws dq ON dq.i = 5 * k
),
shaped AS (
  SELECT k, day, product_id, region_id,
         CAST(strftime('%Y', day) AS INTEGER) AS year,
         CAST(strftime('%m', day) AS INTEGER) AS month,
         base_quantity + CASE WHEN strftime('%m', day) IN ('11', '12') THEN 4
                              WHEN strftime('%m', day) IN ('06', '07', '08') THEN 2
                              ELSE 0 END AS quantity
  FROM picked
)
INSERT INTO orders (id, order_date, year, month, product_id, region_id, quantity, unit_price, discount, amount)
SELECT s.k, s.day, s.year, s.month, s.product_id, s.region_id, s.quantity,
       round(p.unit_price * (1 + 0.03 * (s.year - 2022)), 2),
       CASE WHEN s.quantity >= 10 THEN 0.10 WHEN s.quantity >= 6 THEN 0.05 ELSE 0 END,
       round(s.quantity * round(p.unit_price * (1 + 0.03 * (s.year - 2022)), 2)
             * (1 - CASE WHEN s.quantity >= 10 THEN 0.10 WHEN s.quantity >= 6 THEN 0.05 ELSE 0 END), 2)
FROM shaped s JOIN products p ON p.id = s.product_id
ORDER BY s.k;

DROP TABLE draws;

CREATE INDEX orders_year_month ON orders (year, month);
CREATE INDEX orders_region ON orders (region_id);
CREATE INDEX orders_product ON orders (product_id);

-- Yearly revenue target of each region.
CREATE TABLE targets (
  year      INTEGER NOT NULL,
  region_id INTEGER NOT NULL REFERENCES regions (id),
  amount    REAL NOT NULL,
  PRIMARY KEY (year, region_id)
);
INSERT INTO targets (year, region_id, amount)
SELECT y.year, r.id,
       CASE r.id WHEN 1 THEN 10000 WHEN 2 THEN 7500 WHEN 3 THEN 5400
                 WHEN 4 THEN 3800 ELSE 1800 END * (1 + 0.4 * (y.year - 2022))
FROM (SELECT 2022 AS year UNION ALL SELECT 2023 UNION ALL SELECT 2024) y, regions r;

-- Every order with its names, as the dashboards read them.
CREATE VIEW sales AS
SELECT o.id, o.order_date, o.year, o.month, m.name AS month_name,
       m.short_name AS month_short, m.quarter, p.name AS product, p.category,
       r.name AS region, o.quantity, o.unit_price, o.discount, o.amount
FROM orders o
JOIN months m ON m.id = o.month
JOIN products p ON p.id = o.product_id
JOIN regions r ON r.id = o.region_id;

COMMIT;
