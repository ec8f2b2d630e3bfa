package com.example.hello;

/** Greets whoever its arguments name. */
public final class Hello {
    public static void main(String[] args) {
        StringBuilder whom = new StringBuilder();
        for (String arg : args) whom.append(whom.length() == 0 ? "" : " ").append(arg);
        String greeting = System.getProperty("hello.greeting", "Hi");
        System.out.println(greeting + ", " + (whom.length() == 0 ? "world" : whom) + "!");
    }
}
